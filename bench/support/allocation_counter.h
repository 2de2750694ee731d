#pragma once
// Every allocation through operator new in a program that links this is counted, so benches can
// report theirs and tests can demand none. The replacement operators sit in the same object file
// as allocationCount(), so calling it is what pulls them out of the static library.

long allocationCount();
