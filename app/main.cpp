// Velostra: the PIC16F84 simulator's entry point.
#include "application.h"

int main(int argc, char** argv) { return velostra::RunVelostra(argc, argv); }
