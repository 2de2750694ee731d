#pragma once
// Every allocation through operator new in this process is counted (the replacement lives in
// allocation_counter.cpp), so timed frames can report theirs.

long allocationCount();
