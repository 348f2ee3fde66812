#include "lib/run.hpp"

int main() { kestro_lib::run(); }
