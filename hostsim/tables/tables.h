//===- tables.h - The record buffers of the host's tables -------*- C++ -*-===//
//
// The one record buffer per table that table_buffer hands out, and their
// protection under a trace guard.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace glavro {

/// The host's record-buffer object of a table, as table_buffer answers it.
void* TableBuffer(int table);
/// Record data and length of the object when it is the host's current buffer
/// of that table; false otherwise (not the table's, or the table is off).
bool BufferRecord(const void* buffer, int table, unsigned char** data, int* length);

/// Makes the record data of every table buffer read-only (a write faults)
/// or writable again.
void ProtectTableRecords(bool read_only);

}  // namespace glavro
