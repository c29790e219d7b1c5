// highscore.cpp - the 4-byte high score file.
#include "game/highscore.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "game/data.h"

namespace
{

constexpr int SCORE_BYTES = 4;

// Writes the bytes to a temporary file beside the target, flushes it to disk
// and renames it over the target, so readers see the old file or the new one.
bool write_file_atomically(const std::string & file_name, const unsigned char * bytes, size_t size)
{
	std::string temp_name = file_name + ".tmp";
	FILE * file = std::fopen(temp_name.c_str(), "wb");
	if(!file)
	{
		return false;
	}
	bool ok = std::fwrite(bytes, 1, size, file) == size;
	ok = std::fflush(file) == 0 && ok;
	ok = fsync(fileno(file)) == 0 && ok;
	ok = std::fclose(file) == 0 && ok;
	if(!ok || std::rename(temp_name.c_str(), file_name.c_str()) != 0)
	{
		std::remove(temp_name.c_str());
		return false;
	}
	return true;
}

} // namespace

bool quib_save_score(const char * file_name)
{
	if(!file_name)
	{
		return false;
	}
	uint32_t value = (uint32_t)quib_high_score;
	unsigned char bytes[SCORE_BYTES];
	for(int i = 0; i < SCORE_BYTES; i++)
	{
		bytes[i] = (unsigned char)(value >> (8 * i));
	}
	return write_file_atomically(file_name, bytes, sizeof(bytes));
}

bool quib_load_score(const char * file_name)
{
	if(!file_name)
	{
		return false;
	}
	FILE * file = std::fopen(file_name, "rb");
	if(!file)
	{
		return false;
	}
	unsigned char bytes[SCORE_BYTES];
	size_t got = std::fread(bytes, 1, sizeof(bytes), file);
	std::fclose(file);
	// A truncated file gives -1, the value a failed 4-byte read has always
	// meant here, rather than a score assembled from stray bytes.
	if(got < sizeof(bytes))
	{
		quib_high_score = -1;
		return true;
	}
	uint32_t value = 0;
	for(int i = 0; i < SCORE_BYTES; i++)
	{
		value |= (uint32_t)bytes[i] << (8 * i);
	}
	quib_high_score = (int32_t)value;
	return true;
}
