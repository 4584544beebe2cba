@echo off
rem Runs tallyup.exe on a copy of the example site beside it, in a folder
rem of its own under %TEMP%, and shows what changed in the page. The zip
rem holds this beside the programs and the site (in example).
setlocal
set "here=%~dp0"
set "work=%TEMP%\tallyup-example-%RANDOM%%RANDOM%"
xcopy /e /i /q "%here%example" "%work%" >nul
if errorlevel 1 exit /b 1
pushd "%work%"
"%here%tallyup.exe" index
set status=%errorlevel%
echo.
echo What changed in index.htm:
fc "%here%example\index.htm" index.htm
popd
rd /s /q "%work%"
exit /b %status%
