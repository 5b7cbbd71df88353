#pragma once

// Native documents between the builds:
//   alx_bench dump IN.alrx                  the document's rows and records as canonical text (stdout)
//   alx_bench rewrite IN.alrx OUT.alrx      the document read and written again by this build
//   alx_bench generate-exchange OUT [--wide]   rows with traces, negative start numbers, positions above 2^31
//                                           and records; --wide (64-bit build) adds numbers beyond 32 bits
int dumpCommand(const char* in);
int rewriteCommand(const char* in, const char* out);
int generateExchangeCommand(const char* out, bool wide);
