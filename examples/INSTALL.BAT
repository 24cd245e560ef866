@ECHO OFF
REM INSTALL.BAT - puts the Tabulon add-in manager into a driver set file, says
REM what happened and names the next step.
REM Usage: INSTALL setfile [/2.0 or /2.01 or /2.2] [/D] [/C] [/V]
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
ECHO Next: %0 %1 /C  names the manager it holds.
GOTO END
:REMOVED
ECHO REMOVED: %1 holds no add-in manager now.
ECHO Next: %0 %1 /2.0  puts one back (or /2.01, /2.2).
GOTO END
:PELLDOR
ECHO PELLDOR: %1 holds PELLDOR, the add-in manager for Release 2.2.
ECHO Next, for Release 2.0 or 2.01 only: %0 %1 /2.0
GOTO END
:QUILDOR
ECHO QUILDOR: %1 holds QUILDOR 1.2 or later, for Releases 2.0 and 2.01.
ECHO Next, for Release 2.2 only: %0 %1 /2.2
GOTO END
:OLDER
ECHO OLDER: %1 holds a manager older than QUILDOR 1.2.
ECHO Next: %0 %1 /2.0  updates it (or /2.01, /2.2),
ECHO or put TBN.DYN beside %1 and run %0 %1 again.
GOTO END
:FAILED
ECHO FAILED: nothing was changed in %1.
ECHO Next: %0 %1 /V  says why. A set file without a manager
ECHO takes one with %0 %1 /2.0 (or /2.01, /2.2).
GOTO END
:USAGE
ECHO Usage: INSTALL setfile [/2.0 or /2.01 or /2.2] [/D] [/C] [/V]
ECHO Next: INSTALL C:\TABULON\MAIN.SET /C  names the manager in that set file.
:END
