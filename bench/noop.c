/* The yardstick of a check's cost: a static C program that does nothing. */
int main(void) { return 0; }
