@echo off
rem ReadSN.cmd - the demo station's read script.
rem
rem Tarvik starts it hidden, in this folder, just after start-up, on each Enter and on
rem each confirm command. It reads Info.txt a second after start-up and half a second
rem after Enter (after confirm it reads nothing: the window stays empty).
rem A real station reads these values from the device on the bench; the demo device
rem is this folder: its serial number is the one FlashSerialNumber.cmd last flashed
rem into Device.txt (after SN:), or the factory one below.
rem
rem Info.txt holds key=value lines ended by CR LF, as echo ends each line. They are
rem written to Info.new first, which is then moved over Info.txt in one step: a script
rem that fails half way leaves no half-written file, and a program that holds the old
rem Info.txt for a moment (a virus scanner) cannot get the new lines added to the old
rem device's. Each redirection stands in front of its echo, so that a value ending in a
rem digit is never taken for a handle number to redirect. The serial number is set with
rem set "NAME=value", inside the quotes, and echoed only through delayed expansion,
rem which cmd performs after it has parsed the line: nothing in it is ever run.

set "DEVICE=SN:TRV2024A00001"
if exist Device.txt set /p "DEVICE="<Device.txt
set "SERIAL=%DEVICE:~3%"

setlocal EnableDelayedExpansion
>Info.new  echo UUID=4C4C4544-0054-5210-8056-C4C04F565632
>>Info.new echo SerialNumber=!SERIAL!
>>Info.new echo MACAddress=00-1A-2B-3C-4D-5E
>>Info.new echo Manufacturer=Tarvik Demo Works
>>Info.new echo Model=TK-100
>>Info.new echo Firmware=1.0.7
>>Info.new echo BoardRevision=C
move /y Info.new Info.txt >nul
