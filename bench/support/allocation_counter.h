#pragma once
// Every allocation through operator new in a bench that links this is counted, so timed passes
// can report theirs. The replacement operators sit in the same object file as allocationCount(),
// so calling it is what pulls them out of the static library into the bench.

long allocationCount();
