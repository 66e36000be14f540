// Counts calls of the global operator new in this test program (replaced in allocation_counter.cpp).
#pragma once

long allocation_count();
