/*
 * Hands the command line unchanged to export_main, whose return value becomes the exit status.
 */
#include "export/export.h"

int main(int argc, char** argv) { return zorbin::export_main(argc, argv); }
