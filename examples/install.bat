@ECHO OFF
REM Installation step: puts the add-in manager into a Tabulon driver set file and
REM says what happened. Usage: INSTALL SETFILE [switch ...]
REM VORDANT names the program when it is not on the PATH; it may hold spaces, and quotes.
IF NOT DEFINED VORDANT SET "VORDANT=vordant"
SET "VORDANT=%VORDANT:"=%"
"%VORDANT%" %*
REM ERRORLEVEL n is true for every status of n or more: the highest first. The program's
REM statuses stop at 255; 256 and more (9009) mean that it could not be run at all.
IF ERRORLEVEL 256 GOTO notrun
IF ERRORLEVEL 255 GOTO removed
IF ERRORLEVEL 20 GOTO pelldor
IF ERRORLEVEL 12 GOTO quildor
IF ERRORLEVEL 2 GOTO older
IF ERRORLEVEL 1 GOTO failed
ECHO branch: installed - the add-in manager for this Tabulon release is in %1
GOTO end
:notrun
ECHO branch: notrun - "%VORDANT%" could not be run (ERRORLEVEL %ERRORLEVEL%)
GOTO end
:removed
ECHO branch: removed - %1 holds no add-in manager now
GOTO end
:pelldor
ECHO branch: pelldor - %1 holds PELLDOR, for Release 2.2
GOTO end
:quildor
ECHO branch: quildor - %1 holds QUILDOR 1.2 or later, for Releases 2.0 and 2.01
GOTO end
:older
ECHO branch: older - %1 holds a manager older than QUILDOR 1.2
GOTO end
:failed
ECHO branch: failed - nothing was changed in %1
:end
