// The calls that libvordant exports, as include/vordant.h declares them: each hands on to its
// body in src/api/calls.cpp.
#include "api/calls.h"

extern "C" {

int vordant_version_number(void) { return vordant::api::vordant_version_number(); }

const char* vordant_version_string(void) { return vordant::api::vordant_version_string(); }

int vordant_open(const char* path, vordant_set** out) { return vordant::api::vordant_open(path, out); }

int vordant_open_memory(const void* bytes, size_t size, vordant_set** out)
{
    return vordant::api::vordant_open_memory(bytes, size, out);
}

int vordant_bytes(vordant_set* h, const void** bytes, size_t* size)
{
    return vordant::api::vordant_bytes(h, bytes, size);
}

void vordant_close(vordant_set* h) { vordant::api::vordant_close(h); }

int vordant_status(const vordant_set* h) { return vordant::api::vordant_status(h); }

int vordant_error_step(const vordant_set* h) { return vordant::api::vordant_error_step(h); }

const char* vordant_error_path(const vordant_set* h) { return vordant::api::vordant_error_path(h); }

long vordant_error_system(const vordant_set* h) { return vordant::api::vordant_error_system(h); }

const char* vordant_error_reason(const vordant_set* h) { return vordant::api::vordant_error_reason(h); }

const char* vordant_error_line(const vordant_set* h) { return vordant::api::vordant_error_line(h); }

int vordant_entry_count(const vordant_set* h) { return vordant::api::vordant_entry_count(h); }

int vordant_finding_count(const vordant_set* h) { return vordant::api::vordant_finding_count(h); }

int64_t vordant_uncovered(const vordant_set* h) { return vordant::api::vordant_uncovered(h); }

int vordant_get_entry(vordant_set* h, int index, vordant_entry* out)
{
    return vordant::api::vordant_get_entry(h, index, out);
}

int vordant_get_finding(vordant_set* h, int index, vordant_finding* out)
{
    return vordant::api::vordant_get_finding(h, index, out);
}

int vordant_check(vordant_set* h, vordant_check_result* out) { return vordant::api::vordant_check(h, out); }

int vordant_extract(vordant_set* h, const char* dir, int count, const char* const* names)
{
    return vordant::api::vordant_extract(h, dir, count, names);
}

int vordant_extract_entry(vordant_set* h, int index, const void** bytes, size_t* size)
{
    return vordant::api::vordant_extract_entry(h, index, bytes, size);
}

int vordant_add(vordant_set* h, int count, const char* const* paths)
{
    return vordant::api::vordant_add(h, count, paths);
}

int vordant_delete(vordant_set* h, int count, const char* const* names)
{
    return vordant::api::vordant_delete(h, count, names);
}

int vordant_delete_index(vordant_set* h, int count, const int* indices)
{
    return vordant::api::vordant_delete_index(h, count, indices);
}

int vordant_update(vordant_set* h, int release) { return vordant::api::vordant_update(h, release); }

int vordant_remove_managers(vordant_set* h) { return vordant::api::vordant_remove_managers(h); }

}  // extern "C"
