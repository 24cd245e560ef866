// The calls of include/vordant.h as C++ functions of the api layer (src/api/calls.cpp), which the
// exported entry points (src/api/vordant.cpp) hand on to: the entry points' own translation unit
// then describes no type but the header's, which the ABI check reads.
#pragma once

#include "vordant.h"

namespace vordant::api {

int vordant_version_number(void);
const char* vordant_version_string(void);
int vordant_open(const char* path, vordant_set** out);
int vordant_open_memory(const void* bytes, size_t size, vordant_set** out);
int vordant_bytes(vordant_set* h, const void** bytes, size_t* size);
void vordant_close(vordant_set* h);
int vordant_status(const vordant_set* h);
int vordant_error_step(const vordant_set* h);
const char* vordant_error_path(const vordant_set* h);
long vordant_error_system(const vordant_set* h);
const char* vordant_error_reason(const vordant_set* h);
const char* vordant_error_line(const vordant_set* h);
int vordant_entry_count(const vordant_set* h);
int vordant_finding_count(const vordant_set* h);
int64_t vordant_uncovered(const vordant_set* h);
int vordant_get_entry(vordant_set* h, int index, vordant_entry* out);
int vordant_get_finding(vordant_set* h, int index, vordant_finding* out);
int vordant_check(vordant_set* h, vordant_check_result* out);
int vordant_extract(vordant_set* h, const char* dir, int count, const char* const* names);
int vordant_extract_entry(vordant_set* h, int index, const void** bytes, size_t* size);
int vordant_add(vordant_set* h, int count, const char* const* paths);
int vordant_delete(vordant_set* h, int count, const char* const* names);
int vordant_delete_index(vordant_set* h, int count, const int* indices);
int vordant_update(vordant_set* h, int release);
int vordant_remove_managers(vordant_set* h);

}  // namespace vordant::api
