// Keeps targets whose sources are all picked up by folder non-empty.
