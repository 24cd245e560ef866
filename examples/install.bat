@ECHO OFF
REM Installation step: puts the add-in manager into a Tabulon driver set file,
REM says what happened and names the next step. Usage: INSTALL SETFILE [switch]
REM VORDANT names the program (a path that may hold spaces, and quotes); else
REM the vordant.exe beside this file, else vordant from the folder or the PATH.
SETLOCAL
IF DEFINED VORDANT GOTO named
SET "VORDANT=vordant"
IF EXIST "%~dp0vordant.exe" SET "VORDANT=%~dp0vordant.exe"
:named
SET "VORDANT=%VORDANT:"=%"
IF "%~1"=="" GOTO usage
"%VORDANT%" %*
REM ERRORLEVEL n is true for every status of n or more: the highest first. The
REM program's statuses stop at 255; 256 and more (9009) mean it could not run.
IF ERRORLEVEL 256 GOTO notrun
IF ERRORLEVEL 255 GOTO removed
IF ERRORLEVEL 20 GOTO pelldor
IF ERRORLEVEL 12 GOTO quildor
IF ERRORLEVEL 2 GOTO older
IF ERRORLEVEL 1 GOTO failed
ECHO branch: installed - the add-in manager for your release is in %1
ECHO next: %0 %1 /C  names the manager it holds
GOTO end
:notrun
ECHO branch: notrun - "%VORDANT%" could not be run (ERRORLEVEL %ERRORLEVEL%)
ECHO next: SET VORDANT=C:\path\to\vordant.exe  names the program, then again
GOTO end
:removed
ECHO branch: removed - %1 holds no add-in manager now
ECHO next: %0 %1 /2.0  puts one back (or /2.01, /2.2)
GOTO end
:pelldor
ECHO branch: pelldor - %1 holds PELLDOR, for Release 2.2
ECHO next, for Release 2.0 or 2.01 only: %0 %1 /2.0
GOTO end
:quildor
ECHO branch: quildor - %1 holds QUILDOR 1.2 or later, for Releases 2.0 and 2.01
ECHO next, for Release 2.2 only: %0 %1 /2.2
GOTO end
:older
ECHO branch: older - %1 holds a manager older than QUILDOR 1.2
ECHO next: %0 %1 /2.0  updates it (or /2.01, /2.2),
ECHO or put TBN.DYN beside %1 and run %0 %1 again
GOTO end
:failed
ECHO branch: failed - nothing was changed in %1
ECHO next: %0 %1 /V  says why; a set file without a manager
ECHO takes one with %0 %1 /2.0 (or /2.01, /2.2)
GOTO end
:usage
ECHO Usage: install SETFILE [/2.0 or /2.01 or /2.2] [/D] [/C] [/V]
ECHO next: %0 C:\TAB\MAIN.SET /C  names the manager in that set file
:end
