/* string.h of a DOS program built with the pixhdr kit: the part of the C library that the
   kit has (memory.cpp beside it). The program has no other C library: no printf, no files,
   no malloc. */
#ifndef PIXHDR_DOS_STRING_H
#define PIXHDR_DOS_STRING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void *memcpy(void *__restrict to, const void *__restrict from, size_t count);
void *memmove(void *to, const void *from, size_t count);
void *memset(void *to, int value, size_t count);
int memcmp(const void *a, const void *b, size_t count);

#ifdef __cplusplus
}
#endif

#endif
