/* A preload library for the scale benchmark: fsync and fdatasync return at
   once, so that the run's time with and without putting its new files on the
   disk can be told apart. Never linked into the programs. */
int fsync(int descriptor) {
  (void)descriptor;
  return 0;
}

int fdatasync(int descriptor) {
  (void)descriptor;
  return 0;
}
