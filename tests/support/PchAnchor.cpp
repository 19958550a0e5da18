// Gives the precompiled-header owners of the test programs something to link.
int main() { return 0; }
