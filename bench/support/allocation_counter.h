#pragma once
// Every allocation through operator new in a program that links this is counted, so benches can
// report theirs and tests can demand none. The replacement operators sit in the same object file
// as allocationCount(), so calling it is what pulls them out of the static library.

// Every thread's.
long allocationCount();
// The calling thread's only: what a frame itself allocates, without the work other threads (the
// host's, the file writer's) happen to do meanwhile.
long threadAllocationCount();
