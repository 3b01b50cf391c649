// Stands in for the page's script until the page exists: shows the first frame after a Reset.
createVelkaraCore({ wasmBinary: velkaraWasmBinary }).then((core) => {
    core._vk_init();
    const frame = new ImageData(
        new Uint8ClampedArray(core.HEAPU8.buffer, core._vk_frame_rgba(), 640 * 640 * 4).slice(), 640, 640);
    document.getElementById("view").getContext("2d").putImageData(frame, 0, 0);
});
