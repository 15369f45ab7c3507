// Exits with a failure, for the canary test that expects one: should Wine or
// QEMU ever lose a Windows program's exit code, every test under them would
// pass unseen, and this one goes red.
int main() { return 42; }
