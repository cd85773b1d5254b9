@echo off
rem FlashSerialNumber.cmd - the demo station's flashing script.
rem
rem Tarvik writes the serial number that the station automation handed it into the
rem token on the SERIAL_TOKEN line below (or tarvik-label patch does), and on the confirm
rem command starts this script hidden, in this folder, together with ReadSN.cmd. That
rem line must stay the first to hold the token: the marker, a space, the serial number
rem and a closing double quote. The token stands on a line of its own and inside no
rem other double quotes: quoted again, as in set "FLASH_ARGS=/write SerialNumber=" and
rem the token and a quote, its first quote would close the outer one and leave the
rem serial number unquoted. Nothing else in this script may hold the marker.
rem
rem A real station hands FLASH_ARGS to its flashing tool. The demo shows what it would
rem flash in FlashLog.txt, as the console window is hidden, and keeps the serial number
rem in Device.txt, after SN:, where ReadSN.cmd finds it as the device's.
rem
rem The script runs with administrator rights, so no value in it is ever parsed as a
rem command, whatever Tarvik lets through: the serial number stands inside the token's
rem own quotes, every other value is set with set "NAME=value", inside the quotes, and
rem values are echoed only through delayed expansion, which cmd performs after it has
rem parsed the line.

set SERIAL_TOKEN="Serial Number: TRV2024A00001"

set "SERIAL=%SERIAL_TOKEN:*Serial Number: =%"
set "SERIAL=%SERIAL:~0,-1%"
setlocal EnableDelayedExpansion
set "FLASH_ARGS=/write SerialNumber=!SERIAL_TOKEN!"
>>FlashLog.txt echo Would flash: flashtool !FLASH_ARGS!
>Device.txt echo SN:!SERIAL!
echo Would flash serial number "!SERIAL!"
