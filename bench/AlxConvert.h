#pragma once

// alx_bench convert of a FASTA or plain text file to a native document, its rows written as they are read:
// the rows are counted in a first pass over the text, then read again and each written as it ends, so that
// neither the text nor all the rows are held. The document's bytes are those of reading the file whole and
// writing it. Prints what the reader says; 0 when the document is written.
int convertTextStreamed(const char* in, const char* out);
