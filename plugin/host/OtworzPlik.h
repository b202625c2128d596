//===- OtworzPlik.h - The open functions ------------------------*- C++ -*-===//
//
// The open functions: open a file through a host open service and wrap the
// stream in a host file holder built in the caller's storage. The caller
// takes the stream out (file_holder_release), destroys the holder
// (file_holder_destroy), tests the stream and closes it.
//
//===----------------------------------------------------------------------===//
#pragma once
#include "sdk/host_types.h"

// Storage of one host file holder, a local object of the caller.
struct PrzechowalniaPliku {
    alignas(8) unsigned char bajty[sdk::kFileHolderSize];
};

// fopen_share with the share flag 64 (deny none) and the host's usual
// arguments: the stream, or null.
void* OtworzWspolny(const char* nazwa, const char* tryb);

void* OtworzPlik(void* holder, const char* nazwa, const char* tryb);
void* OtworzTabele(void* holder, int numerPliku, const char* sciezka, void* wartosc, int* zmienna);
void* OtworzIndeks(void* holder, const char* sciezka, int wartosc, int* zmienna);

// OtworzPlik, then the stream taken out of the holder and the holder ended:
// the stream, or null when the file cannot be opened.
void* OtworzStrumien(const char* nazwa, const char* tryb);
// The same for OtworzTabele and OtworzIndeks.
void* OtworzStrumienTabeli(int numerPliku, const char* sciezka, void* wartosc, int* zmienna);
void* OtworzStrumienIndeksu(const char* sciezka, int wartosc, int* zmienna);
