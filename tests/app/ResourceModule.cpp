// A resource module for the tests: Tarvik's resource script built with a variation, in a
// DLL that holds no code of its own. The dialogs load their templates, strings and icon
// from it once AfxSetResourceHandle names it.
