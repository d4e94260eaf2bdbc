/*
 * Sets the extension that ends the file names of record sets.
 */
#include "data/files.h"

Files::Files() : f_recext(".rec") {}

Files::~Files() = default;
