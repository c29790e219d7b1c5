// Reading and writing vector objects and vector fonts.
#include "r7f/vector.h"

#include "r7f/file.h"

#include <allegro5/allegro_memfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

constexpr size_t header_size = 16;
// The headers are compared one byte beyond their names, so that an object
// header ("R7FV" then zeros) is never taken for a font header ("R7FVF").
constexpr char object_header[header_size] = {'R', '7', 'F', 'V'};
constexpr size_t object_header_compared = 5;
constexpr char font_header[header_size] = {'R', '7', 'F', 'V', 'F'};
constexpr size_t font_header_compared = 6;

struct file_closer
{
	void operator()(ALLEGRO_FILE * file) const { al_fclose(file); }
};
using file_ptr = std::unique_ptr<ALLEGRO_FILE, file_closer>;

struct object_destroyer
{
	void operator()(R7F_VECTOR_OBJECT * object) const { r7f_destroy_vector_object(object); }
};
using object_ptr = std::unique_ptr<R7F_VECTOR_OBJECT, object_destroyer>;

struct font_destroyer
{
	void operator()(R7F_VECTOR_FONT * font) const { r7f_destroy_vector_font(font); }
};
using font_ptr = std::unique_ptr<R7F_VECTOR_FONT, font_destroyer>;

bool read_exactly(ALLEGRO_FILE * file, void * buffer, size_t size)
{
	return size == 0 || al_fread(file, buffer, size) == size;
}

bool read_header(ALLEGRO_FILE * file, const char (&expected)[header_size], size_t compared)
{
	char header[header_size];
	return read_exactly(file, header, header_size) && std::memcmp(header, expected, compared) == 0;
}

bool read_int32(ALLEGRO_FILE * file, int32_t & value)
{
	unsigned char bytes[4];
	if(!read_exactly(file, bytes, sizeof(bytes)))
	{
		return false;
	}
	value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
	return true;
}

// A float as text. The framework's reader cannot tell a cut-off field from a
// stored 0, so the field is first read whole here and then converted by that
// reader from memory: a truncated file fails instead of loading zeros.
// Infinities and NaN are refused too; no saved record holds them and they
// would only poison the geometry.
bool read_float(ALLEGRO_FILE * file, float & value)
{
	const int length = al_fgetc(file);
	if(length == EOF)
	{
		return false;
	}
	unsigned char field[1 + 255];
	field[0] = static_cast<unsigned char>(length);
	if(!read_exactly(file, field + 1, static_cast<size_t>(length)))
	{
		return false;
	}
	file_ptr memory(al_open_memfile(field, 1 + length, "rb"));
	if(!memory)
	{
		return false;
	}
	value = r7f_fread_float(memory.get());
	return std::isfinite(value);
}

bool write_int32(ALLEGRO_FILE * file, int32_t value)
{
	const auto bits = static_cast<uint32_t>(value);
	const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
	return al_fwrite(file, bytes, sizeof(bytes)) == sizeof(bytes);
}

// Colour channels outside 0 ... 1 (possible with al_map_rgba_f) are clamped;
// rounding makes every colour made with al_map_rgba come back unchanged.
unsigned char channel_byte(float channel)
{
	const float clamped = std::isnan(channel) ? 0.0f : std::clamp(channel, 0.0f, 1.0f);
	return static_cast<unsigned char>(std::lround(clamped * 255.0f));
}

bool can_save(const R7F_VECTOR_OBJECT * object)
{
	if(object->segments < 0 || object->segments > R7F_MAX_VECTOR_SEGMENTS)
	{
		return false;
	}
	for(int i = 0; i < object->segments; i++)
	{
		const R7F_VECTOR_SEGMENT * s = object->segment[i];
		if(!s)
		{
			return false;
		}
		for(float value : {s->x1, s->y1, s->z1, s->x2, s->y2, s->z2, s->thickness})
		{
			if(!std::isfinite(value))
			{
				return false;
			}
		}
	}
	return true;
}

bool can_save(const R7F_VECTOR_FONT * font)
{
	for(const R7F_VECTOR_CHARACTER * record : font->character)
	{
		if(record && (!std::isfinite(record->width) || (record->object && !can_save(record->object))))
		{
			return false;
		}
	}
	return true;
}

// Writes one object; the object has passed can_save. A blank character
// without an object is written as an object without segments.
bool write_object(const R7F_VECTOR_OBJECT * object, ALLEGRO_FILE * file)
{
	if(al_fwrite(file, object_header, header_size) != header_size)
	{
		return false;
	}
	const int32_t segments = object ? object->segments : 0;
	if(!write_int32(file, segments))
	{
		return false;
	}
	for(int i = 0; i < segments; i++)
	{
		const R7F_VECTOR_SEGMENT * s = object->segment[i];
		for(float value : {s->x1, s->y1, s->z1, s->x2, s->y2, s->z2})
		{
			if(!r7f_fwrite_float(file, value))
			{
				return false;
			}
		}
		const unsigned char color[4] = {channel_byte(s->color.r), channel_byte(s->color.g), channel_byte(s->color.b), channel_byte(s->color.a)};
		if(al_fwrite(file, color, sizeof(color)) != sizeof(color) || !r7f_fwrite_float(file, s->thickness))
		{
			return false;
		}
	}
	return true;
}

// Writes through save into a fresh file beside file_name and renames it over
// file_name, so a failed or interrupted save leaves the old file as it was.
template <typename Save>
bool save_atomically(const char * file_name, Save save)
{
	if(!file_name || !*file_name)
	{
		return false;
	}
	static std::atomic<unsigned> serial{0};
	const std::string temporary = std::string(file_name) + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(serial++);
	file_ptr file(al_fopen(temporary.c_str(), "wb"));
	if(!file)
	{
		return false;
	}
	bool saved = save(file.get()) && al_fflush(file.get()) && !al_ferror(file.get());
	saved = al_fclose(file.release()) && saved;
	if(saved && std::rename(temporary.c_str(), file_name) == 0)
	{
		return true;
	}
	al_remove_filename(temporary.c_str());
	return false;
}

}

R7F_VECTOR_OBJECT * r7f_load_vector_object(const char * file_name)
{
	if(!file_name)
	{
		return nullptr;
	}
	file_ptr file(al_fopen(file_name, "rb"));
	return file ? r7f_load_vector_object_f(file.get()) : nullptr;
}

R7F_VECTOR_OBJECT * r7f_load_vector_object_f(ALLEGRO_FILE * file)
{
	if(!file || !read_header(file, object_header, object_header_compared))
	{
		return nullptr;
	}
	object_ptr object(r7f_create_vector_object());
	int32_t segments = 0;
	if(!object || !read_int32(file, segments))
	{
		return nullptr;
	}
	// More segments than an object holds: refused before anything is read,
	// since the segment past the table could never be added.
	if(segments > R7F_MAX_VECTOR_SEGMENTS)
	{
		return nullptr;
	}
	for(int32_t i = 0; i < segments; i++)
	{
		float point[6];
		unsigned char color[4];
		float thickness = 0.0f;
		for(float & value : point)
		{
			if(!read_float(file, value))
			{
				return nullptr;
			}
		}
		if(!read_exactly(file, color, sizeof(color)) || !read_float(file, thickness))
		{
			return nullptr;
		}
		if(!r7f_add_vector_segment(object.get(), point[0], point[1], point[2], point[3], point[4], point[5], al_map_rgba(color[0], color[1], color[2], color[3]), thickness))
		{
			return nullptr;
		}
	}
	return object.release();
}

bool r7f_save_vector_object(const R7F_VECTOR_OBJECT * object, const char * file_name)
{
	if(!object || !can_save(object))
	{
		return false;
	}
	return save_atomically(file_name, [object](ALLEGRO_FILE * file) { return write_object(object, file); });
}

bool r7f_save_vector_object_f(const R7F_VECTOR_OBJECT * object, ALLEGRO_FILE * file)
{
	// Checked before the first byte is written, so a refused object leaves
	// nothing behind in the file.
	if(!object || !file || !can_save(object))
	{
		return false;
	}
	return write_object(object, file);
}

R7F_VECTOR_FONT * r7f_load_vector_font(const char * file_name)
{
	if(!file_name)
	{
		return nullptr;
	}
	file_ptr file(al_fopen(file_name, "rb"));
	return file ? r7f_load_vector_font_f(file.get()) : nullptr;
}

R7F_VECTOR_FONT * r7f_load_vector_font_f(ALLEGRO_FILE * file)
{
	if(!file || !read_header(file, font_header, font_header_compared))
	{
		return nullptr;
	}
	font_ptr font(r7f_create_vector_font());
	if(!font)
	{
		return nullptr;
	}
	// Any character that cannot be read fails the whole font: a font with
	// holes where the file has characters would draw wrong text silently,
	// and after a bad character the rest of the file cannot be found anyway.
	for(int character = 0; character < R7F_MAX_VECTOR_CHARACTERS; character++)
	{
		const int present = al_fgetc(file);
		if(present == EOF)
		{
			return nullptr;
		}
		if(present == 0)
		{
			continue;
		}
		object_ptr object(r7f_load_vector_object_f(file));
		float width = 0.0f;
		if(!object || !read_float(file, width))
		{
			return nullptr;
		}
		if(!r7f_add_vector_character(font.get(), character, object.get(), width))
		{
			return nullptr;
		}
		object.release();
	}
	// Adding raised the height to each character's largest y, from 0.
	return font.release();
}

bool r7f_save_vector_font(const R7F_VECTOR_FONT * font, const char * file_name)
{
	if(!font || !can_save(font))
	{
		return false;
	}
	return save_atomically(file_name, [font](ALLEGRO_FILE * file) { return r7f_save_vector_font_f(font, file); });
}

bool r7f_save_vector_font_f(const R7F_VECTOR_FONT * font, ALLEGRO_FILE * file)
{
	if(!font || !file || !can_save(font))
	{
		return false;
	}
	if(al_fwrite(file, font_header, header_size) != header_size)
	{
		return false;
	}
	for(const R7F_VECTOR_CHARACTER * record : font->character)
	{
		if(al_fputc(file, record ? 1 : 0) == EOF)
		{
			return false;
		}
		if(record && (!write_object(record->object, file) || !r7f_fwrite_float(file, record->width)))
		{
			return false;
		}
	}
	return true;
}
