/* The least an interpreter of this design can do for the three commands the
 * program gives it for every directory, and nothing else:
 *
 *   /C "if exist spit.dog del spit.dog"   removes spit.dog
 *   /C "dir/b PATH >>spit.dog"            appends PATH's names, one per line
 *   /C "echo TEXT >>spit.dog"             appends TEXT
 *   /C REM (or anything else)             does nothing
 *
 * No case-blind lookups, no checks, no messages: the program run with this
 * as its COMSPEC (bench/run.sh's "minimal" rows) shows what the design
 * itself costs, the starts, the scratch listing's file system work and the
 * program's own, apart from what the companion interpreter adds. Built
 * static, on musl where it is installed, as the interpreter is. */

#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

static const char kTarget[] = " >>spit.dog";

static void Append(const char* bytes, size_t size) {
  int fd = open("spit.dog", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (write(fd, bytes, size) < 0) {
  }
  close(fd);
}

/* The text between `lead` and the redirection at the end, or 0. */
static size_t Between(const char* command, const char* lead, char* out, size_t room) {
  size_t leadSize = strlen(lead), size = strlen(command), targetSize = sizeof kTarget - 1;
  if (size < leadSize + targetSize || strncmp(command, lead, leadSize) != 0 ||
      strcmp(command + size - targetSize, kTarget) != 0) {
    return 0;
  }
  size_t n = size - leadSize - targetSize;
  if (n + 1 > room) return 0;
  memcpy(out, command + leadSize, n);
  out[n] = 0;
  return n;
}

static char listing[1 << 20];

int main(int argc, char** argv) {
  if (argc < 3) return 0;
  const char* command = argv[2];
  char text[256];
  if (strcmp(command, "if exist spit.dog del spit.dog") == 0) {
    unlink("spit.dog");
  } else if (Between(command, "dir/b ", text, sizeof text)) {
    for (char* c = text; *c; ++c) {
      if (*c == '\\') *c = '/';
    }
    DIR* directory = opendir(text);
    if (directory == 0) return 0;
    size_t used = 0;
    for (struct dirent* entry; (entry = readdir(directory)) != 0;) {
      size_t n = strlen(entry->d_name);
      if (entry->d_name[0] == '.' || used + n + 2 > sizeof listing) continue;
      memcpy(listing + used, entry->d_name, n);
      listing[used + n] = '\r';
      listing[used + n + 1] = '\n';
      used += n + 2;
    }
    closedir(directory);
    if (used > 0) Append(listing, used);
  } else {
    size_t n = Between(command, "echo ", text, sizeof text - 2);
    if (n > 0) {
      text[n] = '\r';
      text[n + 1] = '\n';
      Append(text, n + 2);
    }
  }
  return 0;
}
