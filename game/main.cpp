// main.cpp - the program's entry point: start, run the main loop, shut down.
#include <cstdio>

#include "game/command_line.h"
#include "game/startup.h"
#include "r7f/r7f.h"

int main(int argc, char ** argv)
{
	int status = 0;
	if(quib_answer_command_line(argc, argv, stdout, stderr, &status))
	{
		return status;
	}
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
