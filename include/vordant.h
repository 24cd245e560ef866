/* The C interface of libvordant: a driver set file of Tabulon as a handle, listed, checked and changed. */
/*
 * libvordant does what the vordant command does, through the same code: a set file changed here
 * holds the same bytes as one the command changed, and each failure is kept with the line that
 * the command would print for it.
 *
 * Calling sequence: vordant_open() (a path) or vordant_open_memory() (bytes) makes a handle; its
 * entries and the findings of its integrity check are then read with vordant_entry_count(),
 * vordant_get_entry(), vordant_finding_count() and vordant_get_finding(); vordant_check(),
 * vordant_extract(), vordant_extract_entry(), vordant_add(), vordant_delete(),
 * vordant_delete_index(), vordant_update() and vordant_remove_managers() act on it; vordant_close()
 * frees it. A change rewrites the set file in one replacement, or leaves it as it was, and the
 * handle then shows the set file as it stands afterwards.
 *
 * Status: every call that can fail returns one of the VORDANT_* statuses below, and keeps on the
 * handle what the last such call ended in: vordant_status(), vordant_error_step(),
 * vordant_error_path(), vordant_error_system(), vordant_error_reason(), vordant_error_line(). A
 * call that succeeds clears it. No call prints, reads the console, installs a signal handler or
 * ends the process.
 *
 * Threads: a handle is used by one thread at a time; different handles may be used by different
 * threads at once, and nothing of one handle is another's. The calls themselves take turns inside
 * the library (the files that the host layer holds open are the process's, as in a run of the
 * command), so one that waits, as a change waits for the lock of its set file's directory while
 * another process holds it, holds back those of other threads. Runs that change set files of one
 * directory take turns through the lock of that directory, as runs of the command do.
 *
 * Pointers: every pointer that a call returns (a text, an entry's fields, the bytes of an entry
 * or of a set file in memory) belongs to the handle and stays valid until the next call on that
 * handle, unless the call's text says longer; the caller frees nothing but the handle. Every
 * pointer that the caller passes is only read during the call, and may go afterwards.
 *
 * Texts are bytes as the set file or the system gives them, ending in NUL: paths and names in
 * the system's encoding (UTF-8 on POSIX and Windows).
 */
#ifndef VORDANT_H
#define VORDANT_H

#include <stddef.h>
#include <stdint.h>

/* The version of this header. vordant_version_number() gives that of the library loaded, which
 * a program built against one header may check at run time: a library of the same major
 * version takes every call of this header. */
#define VORDANT_VERSION_MAJOR 1
#define VORDANT_VERSION_MINOR 1
#define VORDANT_VERSION_PATCH 0
#define VORDANT_VERSION_STRING "1.1.0"
#define VORDANT_VERSION_NUMBER \
    (VORDANT_VERSION_MAJOR * 1000000 + VORDANT_VERSION_MINOR * 1000 + VORDANT_VERSION_PATCH)

/* How the calls are exported: from a DLL on Windows (a program that links the static library
 * defines VORDANT_STATIC), with default visibility elsewhere. */
#if defined(_WIN32)
#if defined(VORDANT_BUILDING)
#define VORDANT_API __declspec(dllexport)
#elif defined(VORDANT_STATIC)
#define VORDANT_API
#else
#define VORDANT_API __declspec(dllimport)
#endif
#elif defined(__GNUC__) && defined(VORDANT_BUILDING)
#define VORDANT_API __attribute__((visibility("default")))
#else
#define VORDANT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status: one scale for every call ---- */
/* Done. */
#define VORDANT_OK 0
/* Done, and nothing had to be written: an update found its family's manager in an equal or
 * later version. */
#define VORDANT_UNCHANGED 1
/* A step failed: vordant_error_step() says which, with the path and the system's reason; the
 * set file is as it was. */
#define VORDANT_FAILED 2
/* The file holds no set file's header (or no header at all). */
#define VORDANT_NOT_SET 3
/* The set file is unfit to be rewritten (or an entry to be extracted): the line names the
 * finding that stands in the way. */
#define VORDANT_UNFIT 4
/* A name or an index selected no entry, or no manager entry was found. */
#define VORDANT_NOT_FOUND 5
/* The set file would hold more than 818 entries. */
#define VORDANT_TOO_MANY 6
/* A driver file cannot go in: its name, its size, or it is the set file or its temporary file. */
#define VORDANT_REFUSED 7
/* Memory that the call needs cannot be had. */
#define VORDANT_NO_MEMORY 8
/* A null handle or pointer, or an argument out of range: nothing was done. */
#define VORDANT_MISUSE 9

/* The step that failed, for VORDANT_FAILED and VORDANT_NOT_SET: the file cannot be opened
 * (OPEN) or read (READ); the lock of its directory cannot be had (LOCK); a file of the run's own
 * cannot be made (MAKE) or written (WRITE); the bodies cannot be copied (COPY); the new set file
 * cannot take the set file's place (REPLACE); a complete file cannot be given its name (NAME);
 * the file holds no set file's header (NOT_SET); a file that the run may not read from, or a
 * carried image that the update may not install (REFUSED); the set file's check cannot be made,
 * as the memory it needs cannot be had (CHECK); the plan of a change cannot be made, likewise
 * (PLAN). */
#define VORDANT_STEP_NONE 0
#define VORDANT_STEP_OPEN 1
#define VORDANT_STEP_READ 2
#define VORDANT_STEP_LOCK 3
#define VORDANT_STEP_MAKE 4
#define VORDANT_STEP_WRITE 5
#define VORDANT_STEP_COPY 6
#define VORDANT_STEP_REPLACE 7
#define VORDANT_STEP_NAME 8
#define VORDANT_STEP_NOT_SET 9
#define VORDANT_STEP_REFUSED 10
#define VORDANT_STEP_CHECK 11
#define VORDANT_STEP_PLAN 12

/* The Tabulon releases an update is for. */
#define VORDANT_RELEASE_2_0 0
#define VORDANT_RELEASE_2_01 1
#define VORDANT_RELEASE_2_2 2

/* ---- Version ---- */

/* The library's version as VORDANT_VERSION_NUMBER gives it, and as text ("1.1.0"). The text is
 * static. Neither can fail. */
VORDANT_API int vordant_version_number(void);
VORDANT_API const char* vordant_version_string(void);

/* ---- Handles ---- */

typedef struct vordant_set vordant_set;

/* Opens the set file at `path` (as the command line takes it: a name missing under its exact
 * spelling is found in any case, a link is followed) and reads it: its entries and the findings
 * of its integrity check, as vordant --list sees them. A replacement that was cut short is made
 * whole first, as every run of the command does.
 *
 * *out is set to a new handle even when the open fails (unless out is null or no memory can be
 * had for the handle, when it is set to null), so that the failure can be read from it; the
 * caller closes it with vordant_close() in either case. Returns VORDANT_OK, VORDANT_FAILED (the
 * file cannot be opened or read), VORDANT_NO_MEMORY or VORDANT_MISUSE. A file that is no set file
 * opens (its findings say what it lacks): the calls that need a set file then fail with
 * VORDANT_NOT_SET or VORDANT_UNFIT as the command does. A handle whose open failed still names
 * its set file, and each later call tries it afresh: vordant_add() makes a set file that does not
 * exist, and the handle then shows it. */
VORDANT_API int vordant_open(const char* path, vordant_set** out);

/* Opens a set file held in memory: the `size` bytes at `bytes` are copied (the caller's may go
 * once the call returns) into a file of the handle's own, in a directory of its own below the
 * system's temporary directory, which vordant_close() removes. Every call then works on that
 * file as on one opened by path, and a change rewrites it through the same edit: the new bytes
 * are read with vordant_bytes(). Lines and paths of its failures name that file. Extraction to a
 * directory writes into the directory that the caller names. Returns as vordant_open(); the
 * handle's file is made before anything is read, so VORDANT_FAILED with VORDANT_STEP_MAKE or
 * VORDANT_STEP_WRITE says it could not be. */
VORDANT_API int vordant_open_memory(const void* bytes, size_t size, vordant_set** out);

/* The set file as it stands now, read whole: *bytes points to `*size` bytes owned by the handle
 * (valid until the next call on it). For either kind of handle. Returns VORDANT_OK,
 * VORDANT_FAILED (open or read) or VORDANT_NO_MEMORY, with *bytes null and *size 0 on failure. */
VORDANT_API int vordant_bytes(vordant_set* h, const void** bytes, size_t* size);

/* Frees the handle and everything it owns (a handle of memory: its file and directory). A null
 * handle is no error. The set file itself is left as the last change made it. */
VORDANT_API void vordant_close(vordant_set* h);

/* ---- What the last call ended in ---- */

/* The status of the last call on the handle that returns one (VORDANT_OK once it succeeded);
 * VORDANT_NO_MEMORY for a null handle. */
VORDANT_API int vordant_status(const vordant_set* h);
/* The step that failed (VORDANT_STEP_*), or VORDANT_STEP_NONE. */
VORDANT_API int vordant_error_step(const vordant_set* h);
/* The path that the failing step worked on, as the line names it; "" when none. */
VORDANT_API const char* vordant_error_path(const vordant_set* h);
/* The system's error number of the failing host call (errno on POSIX, GetLastError() on
 * Windows), or 0 where the failure was no system call's (a short read, a full disk, memory). */
VORDANT_API long vordant_error_system(const vordant_set* h);
/* The system's reason in words, as the line gives it after its last ": "; "" when none. */
VORDANT_API const char* vordant_error_reason(const vordant_set* h);
/* What the command line would have written to standard error for the same run, every line with
 * its newline ("vordant: TABULON.SET: cannot be opened: No such file or directory\n"); "" when the
 * last call succeeded and the command would have written nothing there. The lines of entries that
 * an extraction could not write are here too, though the call goes on with the others. The
 * update, the removal and the check, which the command runs silently without /V, give the line
 * that its long options give for the same failure. */
VORDANT_API const char* vordant_error_line(const vordant_set* h);

/* ---- Entries and findings ---- */

/* An entry of the directory, as --list shows it. Texts end in NUL: the short name, the class and
 * the long name are the bytes that the file holds, up to the first NUL and without the blanks
 * that end them (the class and the long name from their first byte that is no control
 * character, as --list takes them). */
typedef struct vordant_entry {
    int32_t index;        /* 0 for the first, as --list numbers them */
    char short_name[9];   /* up to 8 bytes */
    uint16_t drvsize;     /* the driver's size, its 64-byte header included */
    uint16_t body_length; /* drvsize - 64, in 16 bits */
    int32_t drvaddr;      /* where its body starts in the set file */
    uint16_t date;        /* MS-DOS packed date and time */
    uint16_t time;
    char class_name[15]; /* the driver header's class, up to 14 bytes */
    char long_name[39];  /* its long name, up to 38 bytes */
    int is_manager;      /* 1 for a manager entry of either family */
    uint16_t version;    /* a manager's version word (high byte major, low byte minor) */
    int reported;        /* 1 for the entry that a check reports (--list marks it '*') */
} vordant_entry;

/* A finding of the integrity check. `kind` is one of VORDANT_FINDING_*; facts[] are its numbers
 * in the order that `text` gives them; `text` is the words of --list after its "finding: ". */
#define VORDANT_FINDING_WRONG_VERSION 0
#define VORDANT_FINDING_BAD_COUNT 1
#define VORDANT_FINDING_CUT_SHORT 2
#define VORDANT_FINDING_NEGATIVE_ADDR 3
#define VORDANT_FINDING_SMALL_DRVSIZE 4
#define VORDANT_FINDING_OUTSIDE 5
#define VORDANT_FINDING_PAST_REACH 6
#define VORDANT_FINDING_OVERLAP 7
#define VORDANT_FINDING_MANY_MANAGERS 8
typedef struct vordant_finding {
    int kind;
    int64_t facts[3];
    const char* text; /* owned by the handle: valid until it is read again or closed */
} vordant_finding;

/* How many entries the handle's set file holds whole, and how many findings its check made
 * (0 for a handle that failed to open). */
VORDANT_API int vordant_entry_count(const vordant_set* h);
VORDANT_API int vordant_finding_count(const vordant_set* h);
/* The bytes of the set file that no body, header or entry covers, as --list's "information"
 * line gives them. */
VORDANT_API int64_t vordant_uncovered(const vordant_set* h);
/* Copies entry `index` (0 to vordant_entry_count() - 1) into *out, or finding `index` likewise:
 * VORDANT_OK, or VORDANT_MISUSE for an index out of range or a null pointer. */
VORDANT_API int vordant_get_entry(vordant_set* h, int index, vordant_entry* out);
VORDANT_API int vordant_get_finding(vordant_set* h, int index, vordant_finding* out);

/* ---- The manager check (vordant SETFILE /C) ---- */

/* The result of a check: the manager entry that the check stops at. */
typedef struct vordant_check_result {
    int found;          /* 1 when a manager entry was found */
    char short_name[9]; /* its short name, without trailing blanks */
    uint16_t version;   /* its version word */
    int exit_status;    /* the exit status of vordant SETFILE /C (before its reduction to 8 bits) */
} vordant_check_result;

/* Looks for the manager entry as /C does. Returns VORDANT_OK (found), VORDANT_NOT_FOUND (none:
 * exit_status 1), VORDANT_FAILED or VORDANT_NOT_SET; *out is filled in each case. */
VORDANT_API int vordant_check(vordant_set* h, vordant_check_result* out);

/* ---- Extraction (vordant --extract) ---- */

/* Writes the entries named in `names` (`count` short names, compared in any case), or every entry
 * when count is 0, into the directory `dir` ("" or null: the working directory) as NAME.DRV
 * files, as --extract does: never over a file that exists. Returns VORDANT_OK when every entry
 * selected was written; else VORDANT_NOT_FOUND (a name selected none), VORDANT_FAILED (one could
 * not be written), VORDANT_UNFIT (an unsound entry was not), or VORDANT_NOT_SET; the entries
 * that could be written are, and vordant_error_line() holds a line for each that was not. */
VORDANT_API int vordant_extract(vordant_set* h, const char* dir, int count, const char* const* names);

/* One entry's driver, its header and its body, in memory: *bytes points to *size bytes owned by
 * the handle (valid until the next call on it). Returns VORDANT_OK, VORDANT_MISUSE (index out of
 * range), VORDANT_UNFIT (its body does not lie in the file, or its drvsize is below 64),
 * VORDANT_NOT_SET, VORDANT_FAILED (read) or VORDANT_NO_MEMORY. */
VORDANT_API int vordant_extract_entry(vordant_set* h, int index, const void** bytes, size_t* size);

/* ---- Changes: each one edit under the lock of the set file's directory ---- */

/* Puts the driver files at `paths` (`count` of them, at least 1) into the set file, as --add
 * does: each in the place of the entry of its short name, or at the end; a manager in the place
 * of every manager entry. A set file that does not exist is made (a handle that failed to open
 * with VORDANT_STEP_OPEN takes this call). Returns VORDANT_OK, VORDANT_REFUSED, VORDANT_TOO_MANY,
 * VORDANT_UNFIT, VORDANT_NOT_SET, VORDANT_FAILED or VORDANT_NO_MEMORY. */
VORDANT_API int vordant_add(vordant_set* h, int count, const char* const* paths);

/* Takes out the entries of the short names given (compared in any case), or of the indices
 * given, as --delete and --delete --entries do; an item that selects no entry changes nothing:
 * VORDANT_NOT_FOUND. Else VORDANT_OK, VORDANT_UNFIT, VORDANT_NOT_SET, VORDANT_FAILED or
 * VORDANT_NO_MEMORY. count is at least 1. */
VORDANT_API int vordant_delete(vordant_set* h, int count, const char* const* names);
VORDANT_API int vordant_delete_index(vordant_set* h, int count, const int* indices);

/* Puts the carried manager for `release` (VORDANT_RELEASE_*) into the set file, as vordant
 * SETFILE /R... does: a manager of the other family goes first. Returns VORDANT_OK (installed),
 * VORDANT_UNCHANGED (an equal or later version is there), VORDANT_FAILED, VORDANT_NOT_SET or
 * VORDANT_MISUSE (no such release). */
VORDANT_API int vordant_update(vordant_set* h, int release);

/* Takes every manager entry of either family out, as vordant SETFILE /D does without /V.
 * Returns VORDANT_OK, VORDANT_NOT_FOUND (none was there), VORDANT_FAILED or VORDANT_NOT_SET. */
VORDANT_API int vordant_remove_managers(vordant_set* h);

#ifdef __cplusplus
}
#endif

#endif /* VORDANT_H */
