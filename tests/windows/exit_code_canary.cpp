// Exits with 42, for the canary test that expects exactly that: should Wine
// or QEMU ever lose a Windows program's exit code, every test under them would
// pass unseen, and this one goes red.
int main() { return 42; }
