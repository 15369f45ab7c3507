// Writes through a null pointer, for the canary test that expects the access
// violation's status: a crash under Wine must never come back as success.
int main() {
  // Both volatile: the optimiser neither drops the write nor, knowing the
  // pointer null, turns it into a trap instruction of another status.
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
  return 0;
}
