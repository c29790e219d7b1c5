# Leaks inside system libraries the framework starts, which are not ours:
# - GTK, started by Allegro's native-dialog add-on, keeps a few glib
#   allocations until the process ends;
# - Allegro's audio add-on never frees the record of the voice thread that
#   al_reserve_samples() starts (a three-line program calling only Allegro
#   shows it). Only al_create_thread's frame is visible in the fast stack.
# Appended to the project's suppressions for the run.
r7f_lsan_supp="$VANTLE_SCRATCH/lsan-r7f.supp"
cat "$VANTLE_ROOT/tests/lsan.supp" > "$r7f_lsan_supp"
printf '%s\n' leak:libglib-2.0.so leak:libgtk-3.so leak:libgdk-3.so leak:libgobject-2.0.so leak:al_create_thread >> "$r7f_lsan_supp"
export LSAN_OPTIONS="${LSAN_OPTIONS//$VANTLE_ROOT\/tests\/lsan.supp/$r7f_lsan_supp}"
