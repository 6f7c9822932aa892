// A drawing's faces taken a part at a time, for a view that draws a large
// scene over several frames: each part a slice of every group (an object's
// faces in one material), in proportion to its faces, after the slices the
// parts before took; so that every part, the first too, shows the whole
// scene thinly, and the parts together draw each face once.
export class DrawingParts {
  // groups: [{ start, count, materialIndex }], index ranges of whole faces.
  constructor(groups) {
    this.groups = groups;
    this.taken = groups.map(() => 0);
    this.faces = groups.reduce((sum, group) => sum + group.count, 0) / 3;
    this.facesTaken = 0;
  }

  get whole() {
    return this.facesTaken >= this.faces;
  }

  // The next part, of about `faces` faces (at least one of each group that
  // has any left): its slices, as groups of the geometry.
  next(faces) {
    const share = this.faces > 0 ? faces / this.faces : 1;
    const slices = [];
    this.groups.forEach((group, i) => {
      const take = Math.min(group.count - this.taken[i], 3 * Math.ceil((share * group.count) / 3));
      if (take <= 0) return;
      slices.push({ start: group.start + this.taken[i], count: take, materialIndex: group.materialIndex });
      this.taken[i] += take;
      this.facesTaken += take / 3;
    });
    return slices;
  }
}
