/* Every call of libvordant, in C99, on copies of the example: what each returns and keeps on its
 * handle. Run in a scratch directory that holds TABULON.SET (api_test.sh); the set files that the
 * changes make and the lines of the failures are left there as api-*.set and api-*.err, which
 * api_test.sh compares byte for byte with what the command line makes of the same. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vordant.h"

static int failures = 0;

/* A failed check is printed and counted, and the test goes on, so that one run shows every
   failure. The do-while makes the macro a single statement, fit for an if without braces. */
#define CHECK(cond)                                                              \
    do {                                                                         \
        if (!(cond)) {                                                           \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond);   \
            ++failures;                                                          \
        }                                                                        \
    } while (0)

/* The call is made once and its result kept, since most calls here change the handle. The message
   then gives the status that came back, which CHECK could not show. */
#define CHECK_STATUS(call, want)                                                                    \
    do {                                                                                            \
        int got_ = (call);                                                                          \
        if (got_ != (want)) {                                                                       \
            fprintf(stderr, "%s:%d: %s gave %d, not %d\n", __FILE__, __LINE__, #call, got_, (want)); \
            ++failures;                                                                             \
        }                                                                                           \
    } while (0)

/* Reads a whole file into memory that the caller frees. NULL means that the file could not be
   opened, and then the size is left as it was. */
static unsigned char* slurp(const char* path, size_t* size)
{
    FILE* f = fopen(path, "rb");
    unsigned char* data;
    long n;
    if (!f) return NULL;
    fseek(f, 0, SEEK_END);
    n = ftell(f);
    fseek(f, 0, SEEK_SET);
    /* At least one byte is asked for, because malloc(0) may give NULL, which the callers would
       take for a file that cannot be opened. */
    data = malloc(n > 0 ? (size_t)n : 1);
    *size = fread(data, 1, (size_t)n, f);
    fclose(f);
    return data;
}

/* Replaces the file if it exists. A file that cannot be opened counts as a failed check, so the
   run ends with status 1 even though the caller goes on. */
static void spill(const char* path, const void* data, size_t size)
{
    FILE* f = fopen(path, "wb");
    if (!f) {
        perror(path);
        ++failures;
        return;
    }
    fwrite(data, 1, size, f);
    fclose(f);
}

static void copy_file(const char* from, const char* to)
{
    size_t n = 0;
    unsigned char* data = slurp(from, &n);
    CHECK(data != NULL);
    if (data) spill(to, data, n);
    /* Reached with NULL too when the read failed, which free() accepts. */
    free(data);
}

/* The handle's set file as it stands, into `path`. */
static void keep_bytes(vordant_set* h, const char* path)
{
    /* The bytes stay the library's: they are written out at once and not freed here. */
    const void* bytes = NULL;
    size_t size = 0;
    CHECK_STATUS(vordant_bytes(h, &bytes, &size), VORDANT_OK);
    if (bytes) spill(path, bytes, size);
}

/* The lines of the handle's last failure, into `path`. */
static void keep_lines(const vordant_set* h, const char* path)
{
    const char* lines = vordant_error_line(h);
    /* Written without the closing NUL, so that the file holds just the text and can be compared
       byte for byte with the command line's output. */
    spill(path, lines, strlen(lines));
}

static void test_version(void)
{
    /* The macros come from the header at compile time and the functions from the library that is
       linked, so a mismatch between the two shows here. */
    CHECK(vordant_version_number() == VORDANT_VERSION_NUMBER);
    CHECK(strcmp(vordant_version_string(), VORDANT_VERSION_STRING) == 0);
}

static void test_listing(void)
{
    vordant_set* h = NULL;
    vordant_entry e;
    vordant_finding f;
    vordant_check_result c;
    CHECK_STATUS(vordant_open("TABULON.SET", &h), VORDANT_OK);
    CHECK(vordant_status(h) == VORDANT_OK);
    /* Without a failure the line is an empty string, not NULL, so callers can print or compare it
       unasked. */
    CHECK(strcmp(vordant_error_line(h), "") == 0);
    CHECK(vordant_entry_count(h) == 5);
    CHECK(vordant_finding_count(h) == 0);
    CHECK(vordant_uncovered(h) == 0);
    CHECK_STATUS(vordant_get_entry(h, 2, &e), VORDANT_OK);
    CHECK(e.index == 2 && strcmp(e.short_name, "QUILDOR") == 0 && e.is_manager && e.reported);
    CHECK(e.drvsize == 9064 && e.body_length == 9000 && e.drvaddr == 4004 && e.version == 0x0110);
    CHECK(strcmp(e.class_name, "Dynamic") == 0 && strcmp(e.long_name, "QUILDOR") == 0);
    CHECK_STATUS(vordant_get_entry(h, 0, &e), VORDANT_OK);
    /* The date is packed as MS-DOS does it: years since 1980 from bit 9 up, the month in bits 5 to
       8 and the day in the low five bits. */
    CHECK(strcmp(e.short_name, "SCREEN") == 0 && !e.is_manager && !e.reported && e.date == ((13 << 9) | (1 << 5) | 1));
    /* Five entries have the indexes 0 to 4, so 5 is the first one outside. The next line shows
       that a refused getter also sets the handle's status. */
    CHECK_STATUS(vordant_get_entry(h, 5, &e), VORDANT_MISUSE);
    CHECK(vordant_status(h) == VORDANT_MISUSE);
    CHECK_STATUS(vordant_get_entry(h, -1, &e), VORDANT_MISUSE);
    CHECK_STATUS(vordant_get_entry(h, 0, NULL), VORDANT_MISUSE);
    CHECK_STATUS(vordant_get_finding(h, 0, &f), VORDANT_MISUSE);
    CHECK_STATUS(vordant_check(h, &c), VORDANT_OK);
    /* The exit status is the version times ten, as the command line gives it: 0x0110 is read as
       1.10, which gives 11. */
    CHECK(c.found && strcmp(c.short_name, "QUILDOR") == 0 && c.version == 0x0110 && c.exit_status == 11);
    CHECK_STATUS(vordant_check(h, NULL), VORDANT_MISUSE);
    vordant_close(h);
}

/* A file that is no set file opens, and its findings say why; what needs a set file refuses it. */
static void test_not_a_set_file(void)
{
    static const char text[] = "hello, world";
    vordant_set* h = NULL;
    vordant_finding f;
    vordant_check_result c;
    const char* words[] = {"SCREEN"};
    /* The size leaves out the literal's closing NUL: 12 bytes, enough for both header words, so
       the version word is what is found wrong first. */
    CHECK_STATUS(vordant_open_memory(text, sizeof text - 1, &h), VORDANT_OK);
    CHECK(vordant_entry_count(h) == 0);
    CHECK(vordant_finding_count(h) >= 1);
    CHECK_STATUS(vordant_get_finding(h, 0, &f), VORDANT_OK);
    /* The version word is the first two bytes with the low one first: 'h' is 0x68 and 'e' is 0x65,
       which make 0x6568. */
    CHECK(f.kind == VORDANT_FINDING_WRONG_VERSION && f.facts[0] == 0x6568);
    CHECK(strcmp(f.text, "version word 0x6568 is not 0x0100") == 0);
    CHECK_STATUS(vordant_check(h, &c), VORDANT_NOT_SET);
    /* The result is filled in even though the call failed: nothing found, and the exit status 1 of
       an error. */
    CHECK(!c.found && c.exit_status == 1 && vordant_error_step(h) == VORDANT_STEP_NOT_SET);
    CHECK(strstr(vordant_error_line(h), ": is not a set file\n") != NULL);
    CHECK_STATUS(vordant_update(h, VORDANT_RELEASE_2_2), VORDANT_NOT_SET);
    CHECK_STATUS(vordant_remove_managers(h), VORDANT_NOT_SET);
    CHECK_STATUS(vordant_extract(h, ".", 0, NULL), VORDANT_NOT_SET);
    CHECK_STATUS(vordant_delete(h, 1, words), VORDANT_NOT_SET);
    /* The text searched for runs across a newline: a refused deletion gives two lines, the reason
       and then what was not done. */
    CHECK(strstr(vordant_error_line(h), "; it is not rewritten\nvordant: nothing was removed from ") != NULL);
    vordant_close(h);
}

static void test_failures(void)
{
    vordant_set* h = NULL;
    /* Both start with values that a failed call must overwrite, so that the check for NULL and 0
       below proves that they were cleared. */
    const void* bytes = &h;
    size_t size = 1;
    CHECK_STATUS(vordant_open("MISSING.SET", &h), VORDANT_FAILED);
    /* A failed open still gives a handle, which carries the failure and has to be closed like one
       that succeeded. */
    CHECK(h != NULL);
    CHECK(vordant_status(h) == VORDANT_FAILED);
    CHECK(vordant_error_step(h) == VORDANT_STEP_OPEN);
    CHECK(strcmp(vordant_error_path(h), "MISSING.SET") == 0);
    CHECK(vordant_error_system(h) == ENOENT);
    CHECK(strcmp(vordant_error_reason(h), strerror(ENOENT)) == 0);
    keep_lines(h, "api-missing.err");
    CHECK_STATUS(vordant_bytes(h, &bytes, &size), VORDANT_FAILED);
    CHECK(bytes == NULL && size == 0);
    CHECK_STATUS(vordant_extract_entry(h, 0, &bytes, &size), VORDANT_FAILED);
    vordant_close(h);
    /* Misuse: nothing done, nothing kept but the status. */
    CHECK_STATUS(vordant_open(NULL, &h), VORDANT_MISUSE);
    /* h still held the handle closed above, so this shows that a misused open overwrites it with
       NULL and leaves no stale pointer behind. */
    CHECK(h == NULL);
    CHECK_STATUS(vordant_open("TABULON.SET", NULL), VORDANT_MISUSE);
    CHECK_STATUS(vordant_open_memory(NULL, 4, &h), VORDANT_MISUSE);
    CHECK_STATUS(vordant_check(NULL, NULL), VORDANT_MISUSE);
    /* The getters accept a missing handle: the status reads as out of memory, the counts as 0 and
       the texts as empty strings. */
    CHECK(vordant_status(NULL) == VORDANT_NO_MEMORY && strcmp(vordant_error_line(NULL), "") == 0);
    CHECK(vordant_entry_count(NULL) == 0 && vordant_finding_count(NULL) == 0);
    CHECK(vordant_error_step(NULL) == VORDANT_STEP_NONE && vordant_error_system(NULL) == 0);
    CHECK(strcmp(vordant_error_path(NULL), "") == 0 && strcmp(vordant_error_reason(NULL), "") == 0);
    CHECK(vordant_uncovered(NULL) == 0);
    vordant_close(NULL);
}

/* Updates and removals of a set file in memory: the new bytes come back. */
static void test_manager_changes(void)
{
    size_t n = 0;
    unsigned char* example = slurp("TABULON.SET", &n);
    vordant_set* h = NULL;
    vordant_check_result c;
    CHECK(example != NULL);
    CHECK_STATUS(vordant_open_memory(example, n, &h), VORDANT_OK);
    memset(example, 0, n); /* the handle keeps its own copy */
    CHECK_STATUS(vordant_update(h, VORDANT_RELEASE_2_2), VORDANT_OK);
    keep_bytes(h, "api-update22.set");
    CHECK_STATUS(vordant_check(h, &c), VORDANT_OK);
    CHECK(c.found && strcmp(c.short_name, "PELLDOR") == 0);
    /* The update above already put this manager in, so the same one again changes nothing and has
       a status of its own. */
    CHECK_STATUS(vordant_update(h, VORDANT_RELEASE_2_2), VORDANT_UNCHANGED);
    /* 7 is no release. The refusal leaves the handle usable, as the next update shows. */
    CHECK_STATUS(vordant_update(h, 7), VORDANT_MISUSE);
    CHECK_STATUS(vordant_update(h, VORDANT_RELEASE_2_01), VORDANT_OK);
    keep_bytes(h, "api-update201.set");
    CHECK_STATUS(vordant_remove_managers(h), VORDANT_OK);
    /* The example has five entries, one of them a manager. The updates swapped it without adding
       an entry, so its removal leaves four. */
    CHECK(vordant_entry_count(h) == 4);
    keep_bytes(h, "api-removed.set");
    CHECK_STATUS(vordant_remove_managers(h), VORDANT_NOT_FOUND);
    CHECK_STATUS(vordant_check(h, &c), VORDANT_NOT_FOUND);
    CHECK(!c.found && c.exit_status == 1);
    vordant_close(h);
    free(example);
}

/* The library runs on a set file by its path, as --extract, --add and --delete. */
static void test_library_runs(void)
{
    vordant_set* h = NULL;
    const void* bytes = NULL;
    size_t size = 0, n = 0;
    unsigned char* file;
    const char* mouse[] = {"MOUSE"};
    const char* wrong[] = {"NOPE", "a.b"};
    /* Both files are made by the extraction below and added back after the deletions, so the order
       of the steps matters. */
    const char* drivers[] = {"x/MOUSE.DRV", "x/SCREEN.DRV"};
    const char* too_short[] = {"SHORT.DRV"};
    const char* itself[] = {"LIB.SET"};
    const int first[] = {0};
    const int bad_index[] = {-1};
    /* A set file holds at most 818 entries, so 818 is the first index that none can have. */
    const int far_index[] = {818};
    /* The runs below rewrite the file on disk, so they work on a copy and leave the example as it
       was. */
    copy_file("TABULON.SET", "LIB.SET");
    CHECK_STATUS(vordant_open("LIB.SET", &h), VORDANT_OK);
    CHECK_STATUS(vordant_extract(h, "x", 0, NULL), VORDANT_OK);
    file = slurp("x/MOUSE.DRV", &n);
    CHECK(file != NULL && n == 364);
    CHECK_STATUS(vordant_extract_entry(h, 4, &bytes, &size), VORDANT_OK);
    /* The same entry by both ways, in memory and as a file, must give the same bytes. */
    CHECK(size == n && file && memcmp(bytes, file, n) == 0);
    free(file);
    CHECK_STATUS(vordant_extract_entry(h, 5, &bytes, &size), VORDANT_MISUSE);
    /* The file is there from the extraction above, and an extraction does not overwrite one. */
    CHECK_STATUS(vordant_extract(h, "x", 1, mouse), VORDANT_FAILED);
    CHECK(vordant_error_step(h) == VORDANT_STEP_NAME);
    CHECK(strcmp(vordant_error_line(h), "vordant: MOUSE.DRV exists already: MOUSE not extracted\n") == 0);
    CHECK_STATUS(vordant_extract(h, "x", 2, wrong), VORDANT_NOT_FOUND);
    keep_lines(h, "api-extract-wrong.err");

    CHECK_STATUS(vordant_delete(h, 1, mouse), VORDANT_OK);
    CHECK(vordant_entry_count(h) == 4);
    CHECK_STATUS(vordant_delete(h, 1, mouse), VORDANT_NOT_FOUND);
    keep_lines(h, "api-delete-missing.err");
    CHECK_STATUS(vordant_delete(h, 2, wrong), VORDANT_NOT_FOUND);
    keep_lines(h, "api-delete-wrong.err");
    /* Index 0 is SCREEN. With MOUSE gone already, three of the five entries are left, and the add
       below brings both back. */
    CHECK_STATUS(vordant_delete_index(h, 1, first), VORDANT_OK);
    CHECK(vordant_entry_count(h) == 3);
    CHECK_STATUS(vordant_delete_index(h, 1, bad_index), VORDANT_NOT_FOUND);
    CHECK_STATUS(vordant_delete_index(h, 1, far_index), VORDANT_NOT_FOUND);
    keep_lines(h, "api-delete-index.err");
    CHECK_STATUS(vordant_add(h, 2, drivers), VORDANT_OK);
    CHECK(vordant_entry_count(h) == 5);
    /* Three bytes, without the NUL: too short to be taken as a driver. */
    spill("SHORT.DRV", "abc", 3);
    CHECK_STATUS(vordant_add(h, 1, too_short), VORDANT_REFUSED);
    keep_lines(h, "api-add-short.err");
    /* The set file cannot be added to itself. */
    CHECK_STATUS(vordant_add(h, 1, itself), VORDANT_REFUSED);
    /* A count of 0 is misuse for an add or a deletion, unlike for the extraction above, where it
       goes without names. */
    CHECK_STATUS(vordant_add(h, 0, drivers), VORDANT_MISUSE);
    CHECK_STATUS(vordant_delete(h, 0, mouse), VORDANT_MISUSE);
    vordant_close(h);

    /* A set file that does not exist yet is made by an add. */
    CHECK_STATUS(vordant_open("NEW.SET", &h), VORDANT_FAILED);
    /* The handle of the failed open is used on: it still knows the path, and the success clears
       the failure from its status. */
    CHECK_STATUS(vordant_add(h, 2, drivers), VORDANT_OK);
    CHECK(vordant_entry_count(h) == 2 && vordant_status(h) == VORDANT_OK);
    vordant_close(h);
}

int main(void)
{
    test_version();
    test_listing();
    test_not_a_set_file();
    test_failures();
    test_manager_changes();
    test_library_runs();
    if (failures) fprintf(stderr, "%d checks failed\n", failures);
    /* The count itself is not returned: an exit status may keep only its low eight bits, and 256
       failures would then read as success. */
    return failures ? 1 : 0;
}
