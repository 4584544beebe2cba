// The cheapest start of a program on the host: a static executable without
// any C library, whose first instruction ends it. Built with -nostdlib
// -static (bench/run.sh does), it is the floor that one start of the
// interpreter is measured against. x86-64 Linux: the exit system call.

extern "C" [[noreturn]] void _start() {
  asm volatile("mov $60, %eax\n\txor %edi, %edi\n\tsyscall");
  __builtin_unreachable();
}
