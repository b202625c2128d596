//===- ini_call.h - Calls of the ini service --------------------*- C++ -*-===//
//
// Calls of the host's ini service as the plug-in makes them, and a text test
// the host tests share.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstdarg>
#include <string>

#include "host/TablicaFunkcjiHosta.h"

/// ini_access with its values as a va_list, the way OperacjaIni hands them on.
inline int Ini(const char* file, int operation, const char* section, const char* key, const char* format, ...) {
    va_list values;
    va_start(values, format);
    int answer = ini_access(file, operation, section, key, format, values);
    va_end(values);
    return answer;
}

/// Whether part occurs in text.
inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
