// Included before every source of the MS-DOS program: the library's texts for errors that it
// cannot throw are never printed there (its throw functions end the program at once), so they
// take no room in the data segment.
#pragma once
#include <bits/c++config.h>
#undef __N
#define __N(msgid) ("")
