/* libvordant from several threads at once, each with handles of its own: set files in memory
 * updated to the same bytes as one thread makes alone, and one set file on disk changed by every
 * thread in turn, whose changes all succeed. Usage: threads_test EXAMPLE_SET */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "vordant.h"

#define THREADS 4
#define ROUNDS 12

/* Set by main before the first pthread_create and only read by the workers, so they need no lock. */
static unsigned char* example;
static size_t example_size;
static const void* want;
static size_t want_size;
static char shared_path[4096];
/* One slot a thread, so workers count without a lock; main reads a slot only after joining its
   thread. */
static int failures[THREADS];

static void* worker(void* arg)
{
    const int me = (int)(size_t)arg;
    int round;
    for (round = 0; round < ROUNDS; ++round) {
        vordant_set* h = NULL;
        const void* bytes = NULL;
        size_t size = 0;
        int s;
        /* The chain stops at the first failure, so bytes and size are compared only once filled
           in, and memcmp runs only on equal sizes. */
        if (vordant_open_memory(example, example_size, &h) != VORDANT_OK ||
            vordant_update(h, VORDANT_RELEASE_2_2) != VORDANT_OK || vordant_bytes(h, &bytes, &size) != VORDANT_OK ||
            size != want_size || memcmp(bytes, want, size) != 0)
            ++failures[me];
        vordant_close(h);
        h = NULL;
        vordant_open(shared_path, &h);
        /* Neighbouring threads ask for different releases and swap each round: in round 0 threads
           0 and 2 ask for 2.0, 1 and 3 for 2.2. UNCHANGED passes, as another thread may have just
           made the same change. */
        s = vordant_update(h, (me + round) % 2 ? VORDANT_RELEASE_2_2 : VORDANT_RELEASE_2_0);
        if (s != VORDANT_OK && s != VORDANT_UNCHANGED) {
            fprintf(stderr, "thread %d: %s", me, vordant_error_line(h));
            ++failures[me];
        }
        vordant_close(h);
    }
    return NULL;
}

int main(int argc, char** argv)
{
    pthread_t threads[THREADS];
    vordant_set* alone = NULL;
    vordant_check_result c;
    FILE* f;
    int i, total = 0;
    const char* tmp = getenv("TMPDIR");
    char templ[1024];
    if (argc != 2 || !(f = fopen(argv[1], "rb"))) return 2;
    example = malloc(1 << 20);
    example_size = fread(example, 1, 1 << 20, f);
    fclose(f);
    snprintf(templ, sizeof templ, "%s/vordant-threads-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(templ)) return 2;
    /* mkdtemp has filled in the X's of templ in place, so this path can be built only after it. */
    snprintf(shared_path, sizeof shared_path, "%s/SHARED.SET", templ);
    f = fopen(shared_path, "wb");
    fwrite(example, 1, example_size, f);
    fclose(f);
    /* What one thread alone makes. */
    if (vordant_open_memory(example, example_size, &alone) != VORDANT_OK ||
        vordant_update(alone, VORDANT_RELEASE_2_2) != VORDANT_OK || vordant_bytes(alone, &want, &want_size) != VORDANT_OK)
        return 1;
    /* The index itself travels in the pointer; the address of i would show later values. */
    for (i = 0; i < THREADS; ++i)
        pthread_create(&threads[i], NULL, worker, (void*)(size_t)i);
    for (i = 0; i < THREADS; ++i) {
        pthread_join(threads[i], NULL);
        total += failures[i];
    }
    /* Closed only after the joins, since the workers compare with want, which came from this
       handle. */
    vordant_close(alone);
    /* Either release may have been written last, so the file is checked for findings, not for
       particular bytes. */
    if (vordant_open(shared_path, &alone) != VORDANT_OK || vordant_check(alone, &c) != VORDANT_OK ||
        vordant_finding_count(alone) != 0)
        ++total;
    vordant_close(alone);
    remove(shared_path);
    rmdir(templ);
    free(example);
    if (total) fprintf(stderr, "%d runs from threads failed\n", total);
    return total ? 1 : 0;
}
