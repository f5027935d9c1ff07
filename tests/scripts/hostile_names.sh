# Sourced by the script tests: scenes and output names that a shell, GNU
# parallel or a job scheduler would read as code or as replacement strings
# ({}, {= =}, $(...), backticks, quotes, blanks, a leading "-"). Any code
# that runs makes a file named injected-* in the folder. Needs $lumra and
# fail().

hostile_scenes=(
  'a{}b.lms'
  'c{= system("touch injected-perl") =}.lms'
  '$(touch injected-dollar).lms'
  '`touch injected-backtick`.lms'
  "q'uo\"te.lms"
  's p a c e.lms'
  '-lead.lms'
)
hostile_out='-o{= system("touch injected-out") =} $(touch injected-o) `touch injected-b` {}'

# Writes the hostile scenes into the current folder, each seen from its own
# side, so that every frame is a different picture.
make_hostile_scenes() {
  local k=0 name
  for name in "${hostile_scenes[@]}"; do
    cat > "./$name" <<SCENE || fail "cannot write $name"
camera { position <$((k - 3)) -7 3> look_at <0 0 0.8> up <0 0 1> }
settings { background 0.3 0.5 0.8 output_type "ppm" output_name "picture" }
light { position <-4 -5 8> color 1 1 1 attenuation_type "none" }
surface { color 0.9 0.2 0.2 ambient 0.1 diffuse 0.6 specular 0.8 roughness 40 }
sphere { center <-1 0.5 1> radius 1 }
surface { color 0.8 0.8 0.7 ambient 0.1 diffuse 0.7 }
plane { normal <0 0 1> distance 0 }
SCENE
    k=$((k + 1))
  done
}

# Checks that no code ran and that frame k of the hostile output is scene k
# rendered directly at WIDTH x HEIGHT, and the still (when STRIPS is given)
# the first scene.
check_hostile_results() {
  local width=$1 height=$2 k=0 name frame
  ! compgen -G 'injected-*' > /dev/null || fail "code in a file name ran: $(ls -d injected-*)"
  for name in "${hostile_scenes[@]}"; do
    frame=$(printf './%s.frame%04d.ppm' "$hostile_out" "$k")
    [ -s "$frame" ] || fail "frame $k is missing: $(ls -A)"
    "$lumra" -i "./$name" -r "$width" "$height" -t 1 -ppm -o direct > /dev/null ||
      fail "direct render of $name"
    cmp -s direct.ppm "$frame" || fail "frame $k is not the picture of $name"
    k=$((k + 1))
  done
  "$lumra" -i "./${hostile_scenes[1]}" -r "$width" "$height" -t 1 -ppm -o direct > /dev/null ||
    fail "direct render of the still"
  cmp -s direct.ppm "./$hostile_out.ppm" || fail "the still is missing or wrong: $(ls -A)"
  rm -f direct.ppm
}
