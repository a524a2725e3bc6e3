/* The file-system work a batch must do, and no conversion: for each input,
 * read it, write its bytes to a hidden file beside NAME.fm created
 * exclusively, and rename that over NAME.fm, so that NAME.fm is always whole.
 *
 *   safe_copy NAME.mid...
 *
 * NAME.fm is the input's name with its extension replaced, in the input's
 * directory. The floor against which the converter's batch is measured. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int copy_one(const char* input, char* buffer, size_t capacity)
{
    int in = open(input, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    size_t size = 0;
    for (;;) {
        if (size == capacity)
            return -1;
        ssize_t got = read(in, buffer + size, capacity - size);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        size += (size_t)got;
    }
    close(in);

    char target[4096], hidden[4200];
    const char* slash = strrchr(input, '/');
    const char* name = slash ? slash + 1 : input;
    const char* dot = strrchr(name, '.');
    int stem = (int)(dot ? dot - input : (long)strlen(input));
    int dir = (int)(name - input);
    snprintf(target, sizeof target, "%.*s.fm", stem, input);
    snprintf(hidden, sizeof hidden, "%.*s.%s.%ld", dir, input, target + dir, (long)getpid());
    int out = open(hidden, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0)
        return -1;
    if (write(out, buffer, size) != (ssize_t)size || close(out) != 0 || rename(hidden, target) != 0) {
        unlink(hidden);
        return -1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    /* Every input of the benchmarks is far smaller; a larger one fails. */
    const size_t capacity = 16u << 20;
    char* buffer = malloc(capacity);
    if (!buffer)
        return 1;
    for (int i = 1; i < argc; ++i) {
        if (copy_one(argv[i], buffer, capacity) != 0) {
            fprintf(stderr, "safe_copy: %s failed\n", argv[i]);
            return 1;
        }
    }
    free(buffer);
    return 0;
}
