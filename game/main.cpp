// main.cpp - the program's entry point: start, run the main loop, shut down.
#include <cstdio>

#include "game/startup.h"
#include "r7f/r7f.h"

int main(int argc, char ** argv)
{
	(void)argc;
	(void)argv;
	if(quib_initialize())
	{
		r7f_run();
		quib_exit();
	}
	else
	{
		std::printf("Error: could not initialize R7F!\n");
	}
	r7f_finish();
	return 0;
}
