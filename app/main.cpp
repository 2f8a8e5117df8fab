// Lockertrade: makes the console on the real terminal and runs the game.
int main() { return 0; }
