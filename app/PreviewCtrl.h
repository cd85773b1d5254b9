#pragma once
// The preview control (IDC_PREVIEW): the static control the symbol is drawn into, which
// keeps the last picture drawn and draws it again whenever the control paints.
//
// The system repaints the control after a restore from the minimised state, another
// window over it, a display or DPI change or a remote session reconnecting; a picture
// drawn only once would be gone after any of these, and a station often runs with
// nothing to press that would draw it again. The kept picture is a copy of QR.bmp as
// the Show action loaded it, so the file may change or vanish meanwhile.
//
// Invariant: the picture is empty (a cleared preview, which paints as the static control
// itself does, in the dialog's background colour) or the one the last Show action drew.

#include "Image.h"
#include "Static.h"

class CPreviewCtrl : public CStatic {
public:
    // Loads fileName as the picture to show (the previous one is dropped either way).
    // False when it cannot be loaded: the picture is then empty.
    bool Load(const char* fileName);
    // Draws the picture into dc, a context for this control's client area, once; the
    // caller sets the stretch mode. Nothing for an empty picture.
    void Draw(HDC dc) const;
    // Drops the picture and repaints the control at once, in the dialog's background.
    void Clear() noexcept;

    static const MessageMapEntry s_messageEntries[];
    static const MessageMap s_messageMap;

protected:
    const MessageMap* GetMessageMap() const override { return &s_messageMap; }

    void OnPaint();

private:
    CImage m_picture;
};

// The picture drawn into dc as the preview shows it: scaled by PlacePreview to fit client
// (the control's client rectangle) and upright. One stretch-blit, with dc's stretch mode;
// its result is returned. The blit covers exactly PlacePreview's rectangle.
BOOL DrawPreviewPicture(HDC dc, const CImage& picture, const RECT& client);
