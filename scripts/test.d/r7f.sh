# GTK, which Allegro's native-dialog add-on starts, keeps a few glib
# allocations until the process ends. Like the other system libraries in
# tests/lsan.supp they are not ours, so they are suppressed for the run.
r7f_lsan_supp="$VANTLE_SCRATCH/lsan-r7f.supp"
cat "$VANTLE_ROOT/tests/lsan.supp" > "$r7f_lsan_supp"
printf 'leak:libglib-2.0.so\nleak:libgtk-3.so\nleak:libgdk-3.so\nleak:libgobject-2.0.so\n' >> "$r7f_lsan_supp"
export LSAN_OPTIONS="${LSAN_OPTIONS//$VANTLE_ROOT\/tests\/lsan.supp/$r7f_lsan_supp}"
