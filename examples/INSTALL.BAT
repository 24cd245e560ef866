@ECHO OFF
REM INSTALL.BAT - puts the Tabulon add-in manager into a driver set file.
REM Usage: INSTALL setfile [/2.0 or /2.01 or /2.2] [/D] [/C]
REM VORDANT.EXE must be in the current directory or on the PATH.
IF "%1"=="" GOTO USAGE
VORDANT %1 %2 %3 %4
REM IF ERRORLEVEL n holds for n and every higher status: test the highest first.
IF ERRORLEVEL 255 GOTO REMOVED
IF ERRORLEVEL 20 GOTO PELLDOR
IF ERRORLEVEL 12 GOTO QUILDOR
IF ERRORLEVEL 2 GOTO OLDER
IF ERRORLEVEL 1 GOTO FAILED
ECHO INSTALLED: the add-in manager for your Tabulon release is in %1.
GOTO END
:REMOVED
ECHO REMOVED: %1 holds no add-in manager now.
GOTO END
:PELLDOR
ECHO PELLDOR: %1 holds PELLDOR, the add-in manager for Release 2.2.
GOTO END
:QUILDOR
ECHO QUILDOR: %1 holds QUILDOR 1.2 or later, for Releases 2.0 and 2.01.
GOTO END
:OLDER
ECHO OLDER: %1 holds a manager older than QUILDOR 1.2. Run INSTALL %1 to update it.
GOTO END
:FAILED
ECHO FAILED: nothing was changed in %1. Run INSTALL %1 /V to see why.
GOTO END
:USAGE
ECHO Usage: INSTALL setfile [/2.0 or /2.01 or /2.2] [/D] [/C]
:END
