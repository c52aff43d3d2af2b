// Empty base of the pipeline's shared object: the place of progress display
// helpers, of which the library has none.
#pragma once

class CZrProgressDisplayUtils {};
