# Music and sound: real audio on OpenAL's silent device (ALSOFT_DRIVERS=null),
# with test tracks written by the tests themselves (WAV, Ogg Vorbis, a
# tracker module).
pkg_check_modules(R7F_MUSIC_VORBIS REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
vantle_test(r7f_music_test SOURCES music_test.cpp LIBS r7f PkgConfig::R7F_MUSIC_VORBIS)
vantle_test(r7f_sound_test SOURCES sound_test.cpp LIBS r7f)
