#!/bin/bash
# Trains the address model from nothing, with Tesseract's own tools, and writes it as
# address.traineddata beside this script. Run by hand (hours on one core), not by the build:
#   sudo apt-get install tesseract-ocr imagemagick fonts-dejavu-core fonts-dejavu-extra fonts-liberation \
#     fonts-lato fonts-open-sans fonts-linuxlibertine fonts-ebgaramond fonts-crosextra-carlito \
#     fonts-crosextra-caladea fonts-cantarell fonts-quicksand fonts-sil-gentium fonts-noto-core \
#     fonts-roboto-unhinted
#   document/ocr/address_model/train.sh [WORK_FOLDER]
# The faces (faces.txt) are none of those the OCR benchmark's held-out pages are printed in.
# A stopped run goes on from its last checkpoint when started again with the same folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(realpath "${1:-$here/work}")
mkdir -p "$work"
cd "$work"

# First set: clean pages. Second: pages with noise and JPEG's blocks, as scans have them, and fewer
# local parts ending in figures (the first set's share made the model read a final s as 5).
# SET SEED LINES FIGURE_SHARE DEGRADE
sets=("clean 9001 12000 0.55 no" "noisy 4242 16000 0.3 yes")
# Two faces only check the training: DejaVu Sans Oblique and Open Sans Italic.
checking='f05|f13'

# Gives every page of the TIFF `$1` noise and the blocks of a JPEG of quality `$2`, in place.
degrade() {
    local tiff=$1 quality=$2 pages k
    # One dot a page: read to its end, so that no early close of the pipe stops the script.
    pages=$(identify -format '.' "$tiff" | wc -c)
    local jpegs=()
    for ((k = 0; k < pages; k++)); do
        convert "${tiff}[$k]" -attenuate 0.4 +noise Gaussian -quality "$quality" "${tiff%.tif}-$k.jpg"
        jpegs+=("${tiff%.tif}-$k.jpg")
    done
    convert "${jpegs[@]}" "$tiff"
    rm -f "${jpegs[@]}"
}

make_set() {
    local name=$1 seed=$2 count=$3 share=$4 degrade=$5
    [ -f "$name/done" ] && return
    mkdir -p "$name/img"
    python3 "$here/make_lines.py" "$seed" "$count" "$share" > "$name/lines.txt"
    (cd "$name" && split -n l/28 -d -a 2 lines.txt chunk.)
    local i=0 resolutions=(150 200 300)
    while read -r face; do
        local n
        n=$(printf %02d $i)
        local exposure=$(( (i % 5) - 2 ))
        [ $exposure -gt 1 ] && exposure=0
        text2image --text "$name/chunk.$n" --outputbase "$name/img/f$n" --font "$face" \
            --fonts_dir /usr/share/fonts --resolution "${resolutions[$((i % 3))]}" --ptsize $((10 + i % 3)) \
            --exposure $exposure --distort_image --rotate_image --char_spacing 0 --leading 12 \
            --xsize 2550 --ysize 3300 --margin 80
        if [ "$degrade" = yes ]; then
            degrade "$name/img/f$n.tif" $((40 + (i * 13) % 40))
        fi
        tesseract "$name/img/f$n.tif" "$name/img/f$n" --psm 6 lstm.train
        i=$((i + 1))
    done < "$here/faces.txt"
    touch "$name/done"
}

for set in "${sets[@]}"; do
    # shellcheck disable=SC2086
    make_set $set
done

if [ ! -f model/address/address.traineddata ]; then
    cat clean/lines.txt noisy/lines.txt > all-lines.txt
    unicharset_extractor --output_unicharset unicharset all-lines.txt
    # The recoder asks for the stroke table of Han script, which addresses do not use.
    mkdir -p script
    printf '4E00\t1.0\n' > script/radical-stroke.txt
    combine_lang_model --input_unicharset unicharset --script_dir script --lang address \
        --output_dir model --pass_through_recoder
fi

printf "%s\n" "$PWD"/clean/img/*.lstmf | grep -Ev "$checking" > clean-training.txt
printf "%s\n" "$PWD"/clean/img/*.lstmf "$PWD"/noisy/img/*.lstmf | grep -Ev "$checking" > all-training.txt
printf "%s\n" "$PWD"/clean/img/*.lstmf | grep -E "$checking" > checking.txt
mkdir -p checkpoints
train() {
    local list=$1 iterations=$2
    local from=()
    [ -f checkpoints/address_checkpoint ] && from=(--continue_from checkpoints/address_checkpoint)
    lstmtraining "${from[@]}" --traineddata model/address/address.traineddata \
        --net_spec '[1,36,0,1 Ct3,3,16 Mp3,3 Lfys48 Lbx96 O1c43]' --model_output checkpoints/address \
        --learning_rate 20e-4 --train_listfile "$list" --eval_listfile checking.txt --max_iterations "$iterations"
}
# On the clean pages first, then on both; the iterations are those the model here was trained for
# (its character error rate on the training lines is about 10 %; on real scans it still reads the
# figure where the English model reads a letter, which is all it is asked).
train clean-training.txt 23850
train all-training.txt 27300
# As integers: a seventh of the size, and read faster.
lstmtraining --stop_training --convert_to_int --continue_from checkpoints/address_checkpoint \
    --traineddata model/address/address.traineddata --model_output "$here/address.traineddata"
