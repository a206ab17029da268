/* The floor of the request server's own design: a line echo in which one
   thread reads standard input and hands what it read to the main thread,
   which writes it. The hand-off is the server's: the reader sleeps in poll(2)
   on its input and a stop pipe, queues under a lock and writes a wake-up byte
   to a pipe the main thread sleeps on in poll(2). Compared with the one-thread
   line echo it shows what the hand-off itself costs on this machine. */
#include <poll.h>
#include <pthread.h>
#include <string.h>
#include <unistd.h>

enum { kCapacity = 1 << 20 };

static int wakePipe[2], stopPipe[2];
static pthread_mutex_t queueLock = PTHREAD_MUTEX_INITIALIZER;
static char queued[kCapacity];
static size_t queuedLength;
static int inputEnded;

static void* readInput(void* unused) {
  (void)unused;
  char buffer[65536];
  for (;;) {
    struct pollfd fds[2] = {{0, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    ssize_t n = read(0, buffer, sizeof buffer);
    pthread_mutex_lock(&queueLock);
    if (n <= 0 || queuedLength + (size_t)n > kCapacity) {
      inputEnded = 1;
    } else {
      memcpy(queued + queuedLength, buffer, (size_t)n);
      queuedLength += (size_t)n;
    }
    int ended = inputEnded;
    pthread_mutex_unlock(&queueLock);
    char byte = 0;
    if (write(wakePipe[1], &byte, 1) < 0) return NULL;
    if (ended) return NULL;
  }
}

int main(void) {
  if (pipe(wakePipe) != 0 || pipe(stopPipe) != 0) return 1;
  pthread_t reader;
  if (pthread_create(&reader, NULL, readInput, NULL) != 0) return 1;
  static char out[kCapacity];
  for (;;) {
    struct pollfd fd = {wakePipe[0], POLLIN, 0};
    if (poll(&fd, 1, -1) < 0) continue;
    char bytes[64];
    if (read(wakePipe[0], bytes, sizeof bytes) < 0) return 1;
    pthread_mutex_lock(&queueLock);
    size_t length = queuedLength;
    memcpy(out, queued, length);
    queuedLength = 0;
    int ended = inputEnded;
    pthread_mutex_unlock(&queueLock);
    for (size_t done = 0; done < length;) {
      ssize_t written = write(1, out + done, length - done);
      if (written <= 0) return 1;
      done += (size_t)written;
    }
    if (ended) break;
  }
  pthread_join(reader, NULL);
  return 0;
}
